// Visibility and calling convention of the exported functions.
#pragma once

#if defined(_WIN32)
#define TPP_VISIBLE
#else
#define TPP_VISIBLE __attribute__((visibility("default")))
#endif

#define TPP_EXPORT extern "C" TPP_VISIBLE
