#pragma once
// Every .bmp under a folder, depth first, in name order at each level: the
// inputs the programs of this folder run over, in the same order on every
// build. Windows API and C runtime only.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

namespace bmp_files {

struct Names {
    char** items = nullptr;
    int count = 0, capacity = 0;
    void add(const char* s) {
        if (count == capacity) {
            capacity = capacity ? 2 * capacity : 64;
            items = static_cast<char**>(realloc(items, capacity * sizeof(char*)));
        }
        items[count] = static_cast<char*>(malloc(strlen(s) + 1));
        strcpy(items[count++], s);
    }
    ~Names() {
        for (int i = 0; i < count; ++i) free(items[i]);
        free(items);
    }
};

inline int by_name(const void* a, const void* b) {
    return strcmp(*static_cast<char* const*>(a), *static_cast<char* const*>(b));
}

inline bool ends_with_bmp(const char* s) {
    const size_t n = strlen(s);
    return n > 4 && _stricmp(s + n - 4, ".bmp") == 0;
}

inline void collect(const char* folder, Names& files) {
    char pattern[MAX_PATH];
    snprintf(pattern, sizeof pattern, "%s\\*", folder);
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(pattern, &found);
    if (find == INVALID_HANDLE_VALUE) return;
    Names here, folders;
    do {
        if (strcmp(found.cFileName, ".") == 0 || strcmp(found.cFileName, "..") == 0) continue;
        char path[MAX_PATH];
        snprintf(path, sizeof path, "%s\\%s", folder, found.cFileName);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            folders.add(path);
        else if (ends_with_bmp(found.cFileName))
            here.add(path);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    qsort(here.items, here.count, sizeof(char*), by_name);
    qsort(folders.items, folders.count, sizeof(char*), by_name);
    for (int i = 0; i < here.count; ++i) files.add(here.items[i]);
    for (int i = 0; i < folders.count; ++i) collect(folders.items[i], files);
}

}  // namespace bmp_files
