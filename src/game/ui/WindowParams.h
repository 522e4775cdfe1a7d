#pragma once
// The parameters a window is opened with: values of any kind, handed to the window's init(). Most
// windows take none; the pop-up text takes its message first.

#include <any>
#include <string>
#include <vector>

using WindowParams = std::vector<std::any>;

// The text form of one parameter: strings as they are, numbers in decimal, bools as "True"/"False";
// empty for an empty value or a kind without a text form.
[[nodiscard]] std::string windowParamText(const std::any& value);
