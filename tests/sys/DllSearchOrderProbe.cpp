// Stands for any other static initialiser of the installer. Linked after the
// DLL search restriction, it would run before it were it not for that one's
// priority (the constructors of later-linked files run first). It loads by
// name the stand-in DLL that the test put beside the probe, which leaves its
// marker if found; the exit code says whether it ran at all.
#include <windows.h>

namespace {

constexpr wchar_t kPlantedName[] = L"tarvel_planted.dll";
constexpr int kInitialiserNeverRan = 2;

// Zero before any constructor runs.
bool g_ran = false;

struct LoadsByName {
    LoadsByName() {
        ::LoadLibraryW(kPlantedName);
        g_ran = true;
    }
};

const LoadsByName g_loadsByName;

}  // namespace

int wmain() { return g_ran ? 0 : kInitialiserNeverRan; }
