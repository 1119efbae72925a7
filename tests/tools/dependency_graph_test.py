#!/usr/bin/env python3
"""scripts/dependency_graph.py on small trees made in a temporary directory: a tree with clean
layers passes; a loop through an include and a call fails and is printed with its kinds; each
layer check fails on the tree that breaks it. The object files are compiled here ($CXX, else
c++) into the layout CMake gives them, so that the call edges come from real nm output.

usage: dependency_graph_test.py [unittest options]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "dependency_graph.py")
CXX = shutil.which(os.environ.get("CXX", "c++"))

# base: a library; app: a library app_core and two programs, each defining its own `hook` (as
# each program defines the bipartition variables), which base/hook_user.cpp uses; tools: a tool
# linking app_core. Every include and call goes down: tools -> app -> base.
CLEAN = {
    "base/CMakeLists.txt": """# the lowest layer
add_library(base STATIC
  base.cpp   # a list over several lines, with comments
  hook_user.cpp)
""",
    "base/base.h": "int base_value();\n",
    "base/base.cpp": '#include "base/base.h"\nint base_value() { return 1; }\n',
    "base/hook_user.cpp": "extern int hook;\nint use_hook() { return hook; }\n",
    "app/CMakeLists.txt": """add_library(app_core STATIC app.cpp)
target_link_libraries(app_core
  PUBLIC base)
add_executable(app_a main_a.cpp)
target_link_libraries(app_a PRIVATE app_core)
add_executable(app_b main_b.cpp)
target_link_libraries(app_b PRIVATE app_core m)
""",
    "app/app.h": "int app_run();\n",
    "app/app.cpp": ('#include "app/app.h"\n#include "base/base.h"\n'
                    "int app_run() { return base_value(); }\n"),
    # declares app_run itself: the edge to app/app is known from the object file only
    "app/main_a.cpp": "int app_run();\nint hook = 1;\nint main() { return app_run(); }\n",
    "app/main_b.cpp": '#include "app/app.h"\nint hook = 2;\nint main() { return app_run(); }\n',
    "tools/CMakeLists.txt": ("add_executable(tool tool.cpp)\n"
                             "target_link_libraries(tool PRIVATE app_core)\n"),
    "tools/tool.cpp": '#include "app/app.h"\nint main() { return app_run(); }\n',
}
OBJECTS = {"base/base.cpp": "base", "base/hook_user.cpp": "base", "app/app.cpp": "app_core",
           "app/main_a.cpp": "app_a", "app/main_b.cpp": "app_b", "tools/tool.cpp": "tool"}


class DependencyGraphTest(unittest.TestCase):
    def setUp(self):
        if CXX is None:
            self.skipTest("no C++ compiler ($CXX or c++)")
        self.dir = tempfile.mkdtemp(prefix="dependency_graph_test.")
        self.addCleanup(shutil.rmtree, self.dir)

    def run_script(self, files, objects, *extra):
        src, build = os.path.join(self.dir, "src"), os.path.join(self.dir, "build")
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(src, path)), exist_ok=True)
            with open(os.path.join(src, path), "w") as f:
                f.write(text)
        for path, target in objects.items():
            folder, name = os.path.split(path)
            obj_dir = os.path.join(build, "src", folder, "CMakeFiles", f"{target}.dir")
            os.makedirs(obj_dir, exist_ok=True)
            subprocess.run([CXX, "-std=c++20", "-O0", "-I", src, "-c", os.path.join(src, path),
                            "-o", os.path.join(obj_dir, name + ".o")], check=True)
        done = subprocess.run([sys.executable, SCRIPT, "--src", src, "--build", build, *extra],
                              capture_output=True, text=True)
        self.assertNotIn("Traceback", done.stderr)
        return done

    def test_clean_layers_pass(self):
        done = self.run_script(CLEAN, OBJECTS)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        lines = done.stdout.splitlines()
        # the call edge known only from nm; base/base.cpp including base/base.h is no edge; the
        # symbol that two programs define gives no edge from base up to app
        self.assertIn("app/main_a -> app/app", lines)
        self.assertIn("app/app -> base/base", lines)
        self.assertIn("base/base ->", lines)
        self.assertIn("base/hook_user ->", lines)
        self.assertIn("app_core (STATIC library, src/app) -> base", lines)
        self.assertIn("app_b (executable, src/app) -> app_core, m (external)", lines)
        self.assertIn("OK: no loop, every dependency carried by a link", lines)
        self.assertNotIn("loop:", done.stdout)
        dot = self.run_script(CLEAN, OBJECTS, "--dot")
        self.assertEqual(dot.returncode, 0)
        self.assertTrue(dot.stdout.startswith("digraph dependencies {"))
        self.assertIn('label="src/app: app_a, app_b, app_core";', dot.stdout)
        self.assertIn('"app/main_a" -> "app/app" [style=dashed];', dot.stdout)

    def test_loop_through_include_and_call_fails(self):
        files = dict(CLEAN)
        files["base/base.cpp"] = ('#include "base/base.h"\nint app_run();\n'
                                  "int base_value() { return app_run(); }\n")
        done = self.run_script(files, OBJECTS)
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        lines = done.stdout.splitlines()
        self.assertIn("strongly connected: app/app, base/base", lines)
        self.assertIn("loop: app/app -[include; call base_value()]-> base/base "
                      "-[call app_run()]-> app/app", lines)
        # the call up from base to app is not carried by a link either
        self.assertIn("src/base/base.cpp (base) calls into src/app/app.cpp (app_core): "
                      "base does not link app_core", lines)
        dot = self.run_script(files, OBJECTS, "--dot")
        self.assertEqual(dot.returncode, 1)
        self.assertIn('"base/base" -> "app/app" [style=dashed, color=red];', dot.stdout)
        self.assertIn("loop: app/app", dot.stderr)

    def test_each_layer_check_fails(self):
        files = dict(CLEAN)
        # a second library in base, which links app_core back: app and base link each other
        files["base/CMakeLists.txt"] += ("add_library(base_extra STATIC extra.cpp)\n"
                                         "target_link_libraries(base_extra PUBLIC app_core)\n")
        files["base/extra.h"] = "int extra();\n"
        files["base/extra.cpp"] = '#include "base/extra.h"\nint extra() { return 3; }\n'
        # a library in tools, a program that does not link its folder's library, and a tool
        # that includes a header of base_extra, which it does not link
        files["tools/CMakeLists.txt"] += "add_library(tool_lib STATIC tool_lib.cpp)\n"
        files["tools/tool_lib.cpp"] = "int tool_lib() { return 4; }\n"
        files["app/CMakeLists.txt"] = files["app/CMakeLists.txt"].replace(
            "target_link_libraries(app_a PRIVATE app_core)\n", "")
        files["tools/tool.cpp"] = '#include "app/app.h"\n#include "base/extra.h"\n' \
                                  "int main() { return app_run(); }\n"
        objects = dict(OBJECTS)
        objects.update({"base/extra.cpp": "base_extra", "tools/tool_lib.cpp": "tool_lib"})
        done = self.run_script(files, objects)
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        lines = done.stdout.splitlines()
        for expected in [
                "folder src/base holds 2 libraries: base, base_extra",
                "folder src/tools holds library tool_lib: it holds executables only",
                "executable app_a in src/app does not link its folder's library app_core",
                "target app_core (src/app) links base (src/base), and src/base links back to "
                "src/app: src/base -> src/app",
                "target base_extra (src/base) links app_core (src/app), and src/app links back "
                "to src/base: src/app -> src/base",
                "src/tools/tool.cpp (tool) includes src/base/extra.h (base_extra): tool does not "
                "link base_extra"]:
            self.assertIn(expected, lines)
        # no file loop: the layers alone fail the run
        self.assertNotIn("loop:", done.stdout)


if __name__ == "__main__":
    unittest.main()
