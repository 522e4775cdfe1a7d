// Placeholder entry until the playable game exists: reports what is built so far.
#include <cstdio>

int main() {
    std::puts("kestrel-sim: the engine layer is being built; no playable level exists yet.");
    return 0;
}
