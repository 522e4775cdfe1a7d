#pragma once
// What a scene's buttons can call: a component that offers handlers by name ("onClickNo", ...), so a
// template wires a button to its window as data (ButtonSound's "m_OnClick").

#include <functional>
#include <map>
#include <string>
#include <string_view>

class IClickTarget {
public:
    virtual ~IClickTarget() = default;
    // The handler called `name`, or an empty function when there is none.
    [[nodiscard]] virtual std::function<void()> clickHandler(std::string_view name) = 0;
};

// Handlers registered by name; components that offer handlers keep one of these.
class ClickHandlers {
public:
    void add(std::string name, std::function<void()> handler) { handlers_[std::move(name)] = std::move(handler); }
    [[nodiscard]] std::function<void()> find(std::string_view name) const {
        auto it = handlers_.find(name);
        return it == handlers_.end() ? std::function<void()>{} : it->second;
    }

private:
    std::map<std::string, std::function<void()>, std::less<>> handlers_;
};
