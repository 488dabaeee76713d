// The host program: loads the package from its own folder with the dynamic
// loader, resolves the package entry and runs it. Its own file name tells the
// package which edition it is (see platform/HostName.h).
#include <dlfcn.h>
#include <libgen.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

using IniProcFn = int (*)(int, char **);

static std::string ownFolder(const char *argv0)
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) {
        std::snprintf(buf, sizeof buf, "%s", argv0);
        n = static_cast<ssize_t>(std::strlen(buf));
    }
    buf[n] = '\0';
    return dirname(buf);
}

int main(int argc, char **argv)
{
    const char *env = std::getenv("POS_PACKAGE");
    std::string path = env && *env ? env : ownFolder(argv[0]) + "/libqixpkg.so";
    void *pkg = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!pkg) {
        std::fprintf(stderr, "Não foi possível carregar o pacote %s: %s\n", path.c_str(), dlerror());
        return 2;
    }
    auto iniProc = reinterpret_cast<IniProcFn>(dlsym(pkg, "IniProc"));
    if (!iniProc) {
        std::fprintf(stderr, "O pacote %s não exporta IniProc\n", path.c_str());
        return 2;
    }
    int rc = iniProc(argc, argv);
    // The package's unit finalization runs at unload.
    dlclose(pkg);
    return rc;
}
