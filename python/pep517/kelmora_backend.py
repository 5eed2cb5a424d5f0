# SPDX-License-Identifier: GPL-3.0-or-later
"""The build backend of pyproject.toml: builds the compiled half of the
kelmora package with the project's CMake and lays the package out as a
wheel (PEP 517, PEP 427), or packs the sources as an sdist.

It takes nothing from the network and nothing beyond the standard library.
The build goes into a folder of its own under the system's temporary
folder, with ccache as the compiler launcher when it is installed; set
KELMORA_BUILD_DIR to an already configured build tree (build/normal) to
build the module there instead.
"""

import base64
import csv
import hashlib
import io
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import tarfile
import tempfile
import zipfile

NAME = "kelmora"
SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
# The package's files beside the compiled module, from python/kelmora/.
PACKAGE_FILES = ("__init__.py", "__init__.pyi", "py.typed")
# What an sdist leaves out of the tree.
SKIPPED = re.compile(r"^(\.git|build|dist|.*\.egg-info|__pycache__)$")


def version():
    with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as cmake:
        found = re.search(r"project\(\s*Kelmora\s+VERSION\s+([0-9.]+)", cmake.read())
    if not found:
        raise RuntimeError("CMakeLists.txt names no version of the project")
    return found.group(1)


def metadata():
    summary = "Runs the air-defence model Kelmora on a scenario and gives its series and sweeps as pandas data"
    return ("Metadata-Version: 2.1\nName: %s\nVersion: %s\nSummary: %s\nLicense: GPL-3.0-or-later\n"
            "Requires-Python: >=3.11\nRequires-Dist: pandas\nRequires-Dist: numpy\n"
            "Provides-Extra: progress\nRequires-Dist: tqdm; extra == \"progress\"\n" % (NAME, version(), summary))


def tag():
    python = "cp%d%d" % sys.version_info[:2]
    platform = re.sub(r"[^A-Za-z0-9]", "_", sysconfig.get_platform())
    return "%s-%s-%s" % (python, python, platform)


def dist_info():
    return "%s-%s.dist-info" % (NAME, version())


# ---- PEP 517 hooks ----------------------------------------------------------


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    folder = os.path.join(metadata_directory, dist_info())
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "METADATA"), "w", encoding="utf-8") as file:
        file.write(metadata())
    return dist_info()


def _run(command):
    print("kelmora build:", " ".join(command), file=sys.stderr, flush=True)
    subprocess.run(command, check=True, stdout=sys.stderr)


def _build_module(config_settings):
    """Builds the kelmora_python target; the folder holding the package."""
    build = (config_settings or {}).get("build-dir") or os.environ.get("KELMORA_BUILD_DIR")
    if build:
        build = os.path.abspath(build)
    else:
        build = os.path.join(tempfile.gettempdir(), "kelmora-wheel-%d-%d" % (os.getuid(), sys.version_info[1]))
        command = ["cmake", "-S", SOURCE, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DKELMORA_BUILD_UI=OFF",
                   "-DKELMORA_BUILD_TESTS=OFF", "-DKELMORA_BUILD_BENCH=OFF", "-DKELMORA_WITH_MPI=OFF",
                   "-DPython3_EXECUTABLE=" + sys.executable]
        if shutil.which("ninja"):
            command += ["-G", "Ninja"]
        if shutil.which("ccache"):
            command += ["-DCMAKE_CXX_COMPILER_LAUNCHER=ccache", "-DCMAKE_C_COMPILER_LAUNCHER=ccache"]
        _run(command)
    jobs = str((config_settings or {}).get("jobs") or os.environ.get("KELMORA_BUILD_JOBS") or os.cpu_count() or 1)
    _run(["cmake", "--build", build, "--target", "kelmora_python", "-j", jobs])
    package = os.path.join(build, "python", NAME)
    if not any(name.startswith("_kelmora") for name in os.listdir(package)):
        raise RuntimeError("the build made no compiled module in " + package)
    return package


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return [name, "sha256=" + digest, str(len(data))]


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    package = _build_module(config_settings)
    files = []
    for name in sorted(os.listdir(package)):
        if name.startswith("_kelmora") and name.endswith(".so"):
            files.append((NAME + "/" + name, os.path.join(package, name)))
    for name in PACKAGE_FILES:
        files.append((NAME + "/" + name, os.path.join(SOURCE, "python", NAME, name)))
    info = dist_info()
    wheel_text = "Wheel-Version: 1.0\nGenerator: kelmora_backend\nRoot-Is-Purelib: false\nTag: %s\n" % tag()
    wheel_name = "%s-%s-%s.whl" % (NAME, version(), tag())
    path = os.path.join(wheel_directory, wheel_name)
    # Written under another name and renamed once complete.
    partial = path + ".part"
    records = []
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as wheel:
        for name, source in files:
            with open(source, "rb") as file:
                data = file.read()
            wheel.writestr(name, data)
            records.append(_record_line(name, data))
        for name, text in (("METADATA", metadata()), ("WHEEL", wheel_text)):
            data = text.encode("utf-8")
            wheel.writestr(info + "/" + name, data)
            records.append(_record_line(info + "/" + name, data))
        table = io.StringIO()
        writer = csv.writer(table, lineterminator="\n")
        writer.writerows(records + [[info + "/RECORD", "", ""]])
        wheel.writestr(info + "/RECORD", table.getvalue())
    os.replace(partial, path)
    return wheel_name


def build_sdist(sdist_directory, config_settings=None):
    base = "%s-%s" % (NAME, version())
    name = base + ".tar.gz"
    path = os.path.join(sdist_directory, name)
    partial = path + ".part"
    with tarfile.open(partial, "w:gz", format=tarfile.PAX_FORMAT) as sdist:
        for folder, folders, files in os.walk(SOURCE):
            folders[:] = sorted(f for f in folders if not SKIPPED.match(f))
            for file in sorted(files):
                full = os.path.join(folder, file)
                sdist.add(full, os.path.join(base, os.path.relpath(full, SOURCE)), recursive=False)
        data = metadata().encode("utf-8")
        info = tarfile.TarInfo(base + "/PKG-INFO")
        info.size = len(data)
        sdist.addfile(info, io.BytesIO(data))
    os.replace(partial, path)
    return name
