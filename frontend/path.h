// Paths as the user gives them: '/' separates folders, and so does '\' as on
// Windows.
#pragma once

inline bool sdl_path_separator(char c)
{
    return c == '/' || c == '\\';
}

// The part of a path after its last separator: the file's own name.
inline const char *sdl_file_name(const char *path)
{
    const char *name = path;
    for (const char *p = path; *p; p++)
        if (sdl_path_separator(*p)) name = p + 1;
    return name;
}
