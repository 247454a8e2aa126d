# Imported targets for the Debian packages the project builds against (scripts/deps.sh installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(QV_LUAJIT REQUIRED IMPORTED_TARGET luajit)
pkg_check_modules(QV_CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(QV_ZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(QV_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(QV_SAMPLERATE REQUIRED IMPORTED_TARGET samplerate)
pkg_check_modules(QV_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(QV_PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(QV_PCRE2_16 REQUIRED IMPORTED_TARGET libpcre2-16)
pkg_check_modules(QV_SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(QV_X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(QV_AV REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libswresample libavutil)
find_package(OpenSSL REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(GTest REQUIRED)

# Static Lua libraries, opened through their luaopen_* functions.
find_library(QV_CJSON_LIB NAMES liblua5.1-cjson.a REQUIRED)
find_library(QV_LPEG_LIB NAMES liblua5.1-lpeg.a REQUIRED)

add_library(qv::luajit INTERFACE IMPORTED)
target_link_libraries(qv::luajit INTERFACE PkgConfig::QV_LUAJIT)
add_library(qv::lua_libs INTERFACE IMPORTED)
target_link_libraries(qv::lua_libs INTERFACE ${QV_CJSON_LIB} ${QV_LPEG_LIB} PkgConfig::QV_LUAJIT)
add_library(qv::curl ALIAS PkgConfig::QV_CURL)
add_library(qv::zip ALIAS PkgConfig::QV_ZIP)
add_library(qv::sndfile ALIAS PkgConfig::QV_SNDFILE)
add_library(qv::samplerate ALIAS PkgConfig::QV_SAMPLERATE)
add_library(qv::freetype ALIAS PkgConfig::QV_FREETYPE)
# The window and the audio device of qvclient; headless runs never open either.
add_library(qv::sdl2 ALIAS PkgConfig::QV_SDL2)
# Tests only: the window tests close a window as a window manager would.
add_library(qv::x11 ALIAS PkgConfig::QV_X11)
add_library(qv::pcre2 ALIAS PkgConfig::QV_PCRE2)
# UTF-16 matching, so offsets are text-widget character indices.
add_library(qv::pcre2_16 ALIAS PkgConfig::QV_PCRE2_16)
# Video: container, decoders and encoders, picture conversion, sound resampling.
add_library(qv::av ALIAS PkgConfig::QV_AV)

# Header-only packages.
add_library(qv::stb INTERFACE IMPORTED)
target_include_directories(qv::stb INTERFACE /usr/include/stb)
# Debian's cpp-httplib is a compiled library (built with OpenSSL, zlib and brotli).
pkg_check_modules(QV_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(qv::httplib INTERFACE IMPORTED)
target_link_libraries(qv::httplib INTERFACE PkgConfig::QV_HTTPLIB Threads::Threads)
find_path(QV_CLI11_INCLUDE CLI/CLI.hpp REQUIRED)
add_library(qv::cli11 INTERFACE IMPORTED)
target_include_directories(qv::cli11 INTERFACE ${QV_CLI11_INCLUDE})

# HTML/CSS layout for the web view (drawn through our fonts and rasterizer).
find_library(QV_LITEHTML_LIB NAMES litehtml REQUIRED)
find_path(QV_LITEHTML_INCLUDE litehtml.h PATH_SUFFIXES litehtml REQUIRED)
add_library(qv::litehtml INTERFACE IMPORTED)
target_include_directories(qv::litehtml INTERFACE ${QV_LITEHTML_INCLUDE})
target_compile_definitions(qv::litehtml INTERFACE LITEHTML_UTF8)
target_link_libraries(qv::litehtml INTERFACE ${QV_LITEHTML_LIB} gumbo)
