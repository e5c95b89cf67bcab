// The sign-in of a vault of many small files in many folders, with and
// without the walk that gives back orphaned objects, and that walk alone
// with orphans to remove.
//   reclaim_cost [drive folder] [files] [folders] [orphans]
// (defaults: a new folder under /tmp, 100000, 1000, 1000)
#include "fs.h"
#include "reclaim.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

double ms_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// What the session reads at sign-in: a listing of every folder.
int list_everything()
{
    int n = 0;
    std::vector<std::string> queue{""};
    for (size_t i = 0; i < queue.size(); ++i) {
        fs_dirlist *l = fs_opendir(queue[i].c_str());
        if (!l)
            return -1;
        while (fs_dirent *d = fs_readdir(l)) {
            ++n;
            if (d->type == FS_DT_DIR)
                queue.push_back(queue[i].empty() ? d->name : queue[i] + "/" + d->name);
        }
        fs_closedir(l);
    }
    return n;
}

void drop_caches()
{
    sync();
    std::ofstream("/proc/sys/vm/drop_caches") << "3";
}

} // namespace

int main(int argc, char **argv)
{
    std::string drive = argc > 1 ? argv[1] : "";
    if (drive.empty()) {
        char tmpl[] = "/tmp/qvreclaim-XXXXXX";
        drive = mkdtemp(tmpl);
    }
    const int files = argc > 2 ? atoi(argv[2]) : 100000;
    const int folders = argc > 3 ? atoi(argv[3]) : 1000;
    const int orphans = argc > 4 ? atoi(argv[4]) : 1000;
    std::filesystem::create_directories(drive);
    if (fs_mount(drive.c_str()) != ENOENT || fs_mkfs("bench", nullptr) != 0) {
        fprintf(stderr, "cannot make a vault in %s (one there already?)\n", drive.c_str());
        return 1;
    }
    auto t0 = std::chrono::steady_clock::now();
    fs_batch_begin();
    std::string bytes(200, 'x');
    for (int d = 0; d < folders; ++d)
        fs_mkdir(("f" + std::to_string(d)).c_str());
    for (int i = 0; i < files; ++i) {
        std::string path = "f" + std::to_string(i % folders) + "/file" + std::to_string(i);
        int h = fs_open(path.c_str(), FS_OPEN_WRITE, bytes.size());
        if (h < 0 || fs_write(h, bytes.data(), int(bytes.size())) < 0 || fs_close(h) != 0) {
            fprintf(stderr, "write failed at %d\n", i);
            return 1;
        }
    }
    if (fs_batch_end() != 0)
        return 1;
    printf("made %d files in %d folders in %.0f ms\n", files, folders, ms_since(t0));
    fs_umount();

    for (int round = 0; round < 3; ++round) {
        for (bool cold : {false, true}) {
            fs_mount(drive.c_str());
            if (cold)
                drop_caches();
            t0 = std::chrono::steady_clock::now();
            fs_login("bench");  // the first sign-in of an attach walks for orphans
            double first = ms_since(t0);
            t0 = std::chrono::steady_clock::now();
            int listed = list_everything();
            double tree = ms_since(t0);
            // The same listing from cold caches without the walk before it.
            if (cold)
                drop_caches();
            t0 = std::chrono::steady_clock::now();
            fs_login("bench");
            list_everything();
            double alone = ms_since(t0);
            printf("%s caches: first sign-in %.1f ms (with the orphan walk), then listing all %d entries %.1f ms;"
                   " a sign-in without the walk and the listing %.1f ms: the walk adds %.1f ms\n",
                   cold ? "cold" : "warm", first, listed, tree, alone, first + tree - alone);
            fs_umount();
        }
    }

    // Orphans to remove: object files no index names.
    fs_umount();
    const std::string vault = drive + "/.Quorvault";
    for (int i = 0; i < orphans; ++i) {
        char name[64];
        snprintf(name, sizeof name, "%02x/%038x", i % 256, i + 1);
        std::filesystem::create_directories(vault + "/" + std::string(name, 2));
        std::ofstream(vault + "/" + name) << bytes;
    }
    fs_mount(drive.c_str());
    t0 = std::chrono::steady_clock::now();
    fs_login("bench");
    printf("first sign-in with %d orphans to remove: %.1f ms\n", orphans, ms_since(t0));
    fs_umount();
    if (argc <= 1)
        std::filesystem::remove_all(drive);
    return 0;
}
