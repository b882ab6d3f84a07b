#!/usr/bin/env python3
"""scripts/check-platform-lines over small trees: each way of writing a branch that the Linux
build leaves out is reported, by its line, and what every lane compiles is not."""
import pathlib
import subprocess
import sys
import tempfile

script = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                      pathlib.Path(__file__).resolve().parents[2] / "scripts/check-platform-lines")

# Each case: files of the tree, and the lines ("path:line") the check reports.
LANE = "add_library(quillarene_win32 STATIC ${PROJECT_SOURCE_DIR}/host/windows_main.cpp)\n"
CASES = {
    "every platform macro's spelling": ({
        "app/a.cpp": """#include <QtGlobal>
#ifdef Q_OS_WINDOWS
int a;
#endif
#if defined(__MINGW32__)
int b;
#endif
#if _MSC_VER >= 1930
int c;
#endif
#if defined Q_CC_MINGW || defined(Q_CC_MSVC)
int d;
#endif
#ifndef Q_OS_UNIX
int e;
#endif
#if !defined(__linux__)
int f;
#endif
#if defined(_WIN64) && FEATURE_X
int g;
#endif
""",
    }, ["app/a.cpp:2", "app/a.cpp:5", "app/a.cpp:8", "app/a.cpp:11", "app/a.cpp:14",
        "app/a.cpp:17", "app/a.cpp:20"]),
    "the other branch of a Linux choice": ({
        "app/b.cpp": """#ifdef Q_OS_LINUX
int linuxOnly;
#else
int elsewhere;
#endif
#if defined(Q_OS_LINUX)
int one;
#elif defined(Q_OS_WIN)
int two;
#elif FEATURE_Y
int three;
#else
int four;
#endif
#if FEATURE_Z
int five;
#elif defined(Q_OS_WIN)
int six;
#else
int seven;
#endif
""",
    }, ["app/b.cpp:3", "app/b.cpp:8", "app/b.cpp:10", "app/b.cpp:12", "app/b.cpp:17"]),
    "nested branches report the outer one": ({
        "host/c.h": """#ifdef Q_OS_WIN
#ifdef _MSC_VER
int a;
#else
int b;
#endif
#endif
""",
    }, ["host/c.h:1"]),
    "what a lane compiles is no problem": ({
        "app/base/platform.h": "#ifdef Q_OS_WIN\nint w;\n#else\nint l;\n#endif\n",
        "app/x_win32.cpp": "#ifdef _MSC_VER\nint m;\n#endif\n",
        "app/d.cpp": """#if defined(__GLIBC__)
#include <malloc.h>
#endif
#ifdef __SSE2__
int sse;
#else
int scalar;
#endif
#if QT_CONFIG(thread)
int threads;
#else
int none;
#endif
#ifdef Q_OS_WIN
// only a comment
#endif
#if defined(Q_OS_WIN) || FEATURE_W
int maybe;
#endif
""",
        "app/CMakeLists.txt": """if(WIN32)
  list(APPEND sources x_win32.cpp)
endif()
if(UNIX)
  list(APPEND sources posix.cpp)
endif()
""",
        "host/CMakeLists.txt": "if(WIN32)\n  add_executable(agent windows_main.cpp)\nendif()\n",
    }, []),
    "CMake's ways of choosing Windows": ({
        "app/CMakeLists.txt": """if(MINGW)
  list(APPEND sources mingw_only.cpp)
endif()
if(NOT WIN32)
  list(APPEND sources linux.cpp)
else()
  list(APPEND sources windows_side.cpp)
endif()
if(FOO)
  list(APPEND sources foo.cpp)
elseif(WIN32)
  list(APPEND sources elseif_side.cpp)
endif()
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  list(APPEND sources system_name.cpp)
endif()
if(APPLE OR
   MSVC)
  list(APPEND sources two_lines.cpp)
endif()
target_sources(x PRIVATE $<$<PLATFORM_ID:Windows>:genex.cpp>)
if(UNIX AND NOT CMAKE_SYSTEM_NAME STREQUAL "Windows")
  list(APPEND sources unix.cpp)
endif()
""",
    }, ["app/CMakeLists.txt:2", "app/CMakeLists.txt:7", "app/CMakeLists.txt:12",
        "app/CMakeLists.txt:15", "app/CMakeLists.txt:19", "app/CMakeLists.txt:21"]),
}


def run(files):
    with tempfile.TemporaryDirectory() as folder:
        tree = pathlib.Path(folder)
        for name, text in {"tests/win32/CMakeLists.txt": LANE, **files}.items():
            (tree / name).parent.mkdir(parents=True, exist_ok=True)
            (tree / name).write_text(text)
        (tree / "app").mkdir(exist_ok=True)
        (tree / "host").mkdir(exist_ok=True)
        done = subprocess.run([sys.executable, str(script), str(tree)], capture_output=True,
                              text=True)
        reported = [":".join(line.split(":")[:2]) for line in done.stdout.splitlines()[1:]
                    if line.strip()] if done.returncode else []
        return done.returncode, reported, done.stdout + done.stderr


failures = 0
for name, (files, expected) in CASES.items():
    rc, reported, output = run(files)
    if sorted(reported) != sorted(expected) or (rc != 0) != bool(expected):
        failures += 1
        print(f"FAIL {name}: expected {expected}, reported {reported} (rc {rc})\n{output}")
    else:
        print(f"ok   {name}")
sys.exit(1 if failures else 0)
