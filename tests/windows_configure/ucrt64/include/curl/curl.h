/* Stand-in: only the version line CMake's FindCURL reads. */
#define LIBCURL_VERSION "8.4.0"
