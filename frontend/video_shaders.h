// The picture's shaders: the shared vertex stage, the plain fragment stage
// and the CRT fragment stage (compiled behind a "#version 330 core" line).
#pragma once

#include <cstddef>

extern const char video_vertex_shader[];
extern const char video_plain_shader[];
extern const char video_crt_shader[];
extern const size_t video_crt_shader_length;
