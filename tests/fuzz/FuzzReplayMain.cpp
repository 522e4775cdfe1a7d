// Replays kept inputs through one fuzz target without libFuzzer: each file named on the command line and
// every regular file of each folder named there, in name order, goes to the target's
// LLVMFuzzerTestOneInput. A target aborts on a
// fault, so the test fails on the input that shows it; its name is printed before it runs. A folder that
// does not exist holds nothing (a target that never failed has no regression folder yet), but a replay
// that finds no input at all fails: it would prove nothing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(argv[i], ec)) {
            inputs.emplace_back(argv[i]);
            continue;
        }
        for (const auto& entry : std::filesystem::directory_iterator(argv[i], ec))
            if (entry.is_regular_file()) inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        std::fprintf(stderr, "fuzz replay: no input in any of the %d places given\n", argc - 1);
        return 1;
    }
    for (const std::filesystem::path& input : inputs) {
        std::printf("fuzz replay: %s\n", input.string().c_str());
        std::fflush(stdout);
        std::ifstream in(input, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("fuzz replay: %zu inputs, no fault\n", inputs.size());
    return 0;
}
