/* Stand-in: only the version lines CMake's FindOpenSSL reads, in OpenSSL 3's form. */
# define OPENSSL_VERSION_MAJOR  3
# define OPENSSL_VERSION_MINOR  1
# define OPENSSL_VERSION_PATCH  4
# define OPENSSL_VERSION_STR "3.1.4"
