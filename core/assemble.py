"""Assembles a Core directory and a Core package from the reference Core.

    assemble.py --out DIR [--package ZIP] --module FILE... [--stdlib DIR]

DIR receives "version.txt", "Code/orvel" (the startup script and its
package), "Code/modules" (the native modules) and "Python", the interpreter's
home with the standard library, compiled for optimisation level 2 (the level the
helper runs at). ZIP is a package of the same content: file entries only.
"""

import argparse
import compileall
import os
import shutil
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))

# Parts of the standard library a Core never uses: tests, GUI toolkits, build
# configuration, installers and third-party directories.
_STDLIB_SKIP = {"test", "idlelib", "tkinter", "turtledemo", "ensurepip", "lib2to3", "pydoc_data",
                "site-packages", "dist-packages", "__pycache__", "EXTERNALLY-MANAGED"}


def _skip_stdlib(name):
    return name in _STDLIB_SKIP or name.startswith("config-") or name.endswith(".pyc")


def copy_tree(src, dst, skip):
    os.makedirs(dst, exist_ok=True)
    for name in sorted(os.listdir(src)):
        if skip(name):
            continue
        source, target = os.path.join(src, name), os.path.join(dst, name)
        if os.path.isdir(source):
            copy_tree(source, target, skip)
        elif os.path.isfile(source):
            shutil.copy2(source, target)


def _skip_sources(name):
    return name == "__pycache__" or name.endswith(".pyc")


def assemble(out, modules, stdlib):
    if os.path.isdir(out):
        shutil.rmtree(out)
    os.makedirs(out)
    shutil.copy2(os.path.join(HERE, "version.txt"), os.path.join(out, "version.txt"))
    copy_tree(os.path.join(HERE, "Code", "orvel"), os.path.join(out, "Code", "orvel"), _skip_sources)
    module_dir = os.path.join(out, "Code", "modules")
    os.makedirs(module_dir)
    for module in modules:
        shutil.copy2(module, os.path.join(module_dir, os.path.basename(module)))
    version = "python%d.%d" % sys.version_info[:2]
    lib = os.path.join(out, "Python", "lib", version)
    copy_tree(stdlib, lib, _skip_stdlib)
    # Compiled at optimisation level 2 so that the interpreter, which writes no
    # bytecode of its own, does not compile the library at every start.
    ok = compileall.compile_dir(lib, quiet=2, optimize=2, workers=0)
    ok = compileall.compile_dir(os.path.join(out, "Code", "orvel"), quiet=2, optimize=2) and ok
    if not ok:
        raise SystemExit("assemble.py: compiling the Core failed")


def package(out, zip_path):
    tmp = zip_path + ".tmp"
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as archive:
        for root, dirs, files in os.walk(out):
            dirs.sort()
            for name in sorted(files):
                path = os.path.join(root, name)
                archive.write(path, os.path.relpath(path, out))
    os.replace(tmp, zip_path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--package")
    parser.add_argument("--module", action="append", default=[])
    parser.add_argument("--stdlib", default=os.path.dirname(os.__file__))
    args = parser.parse_args()
    assemble(args.out, args.module, args.stdlib)
    if args.package:
        package(args.out, args.package)


if __name__ == "__main__":
    main()
