#!/usr/bin/env python3
"""Writes the wheel of the quilla60 package from its folder in a build tree, offline.

The folder holds the Python files, the extension and a copy of the module library beside it,
which the extension loads first; the wheel takes them as they are and adds its .dist-info.
Usage: make_wheel.py PACKAGE_DIR VERSION LICENSE OUT_DIR; prints the wheel's path.
"""

import base64
import hashlib
import os
import sys
import sysconfig
import tempfile
import zipfile


def record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return "%s,sha256=%s,%d" % (name, digest, len(data))


def wheel_tag():
    """cp311-cp311-linux_x86_64 for the interpreter running this, which built the extension."""
    version = "cp%d%d" % sys.version_info[:2]
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return "%s-%s-%s" % (version, version, platform)


def main(package_dir, version, license_file, out_dir):
    tag = wheel_tag()
    info = "quilla60-%s.dist-info" % version
    with open(license_file, "rb") as file:
        license_text = file.read()
    files = {}
    for name in sorted(os.listdir(package_dir)):
        path = os.path.join(package_dir, name)
        if os.path.isfile(path) and not name.endswith(".pyc"):
            with open(path, "rb") as file:
                files["quilla60/" + name] = file.read()
    if not any(name.startswith("quilla60/_quilla60") for name in files):
        sys.exit("make_wheel.py: %s has no extension module" % package_dir)
    if not any(name.startswith("quilla60/libquilla60.so") for name in files):
        sys.exit("make_wheel.py: %s has no copy of the module library" % package_dir)
    files[info + "/METADATA"] = (
        "Metadata-Version: 2.1\n"
        "Name: quilla60\n"
        "Version: %s\n"
        "Summary: The QUILLA60 text preprocessor module for speech, from Python\n"
        "License: MIT\n"
        "Requires-Python: ==%d.%d.*\n" % ((version,) + sys.version_info[:2])).encode()
    files[info + "/WHEEL"] = (
        "Wheel-Version: 1.0\n"
        "Generator: quilla60 make_wheel.py\n"
        "Root-Is-Purelib: false\n"
        "Tag: %s\n" % tag).encode()
    files[info + "/LICENSE"] = license_text
    record = [record_line(name, data) for name, data in files.items()]
    record.append(info + "/RECORD,,")
    files[info + "/RECORD"] = ("\n".join(record) + "\n").encode()

    os.makedirs(out_dir, exist_ok=True)
    target = os.path.join(out_dir, "quilla60-%s-%s.whl" % (version, tag))
    # Written beside the target and renamed, so that a failed run leaves no half wheel.
    handle, temporary = tempfile.mkstemp(dir=out_dir, suffix=".part")
    os.close(handle)
    try:
        with zipfile.ZipFile(temporary, "w", zipfile.ZIP_DEFLATED) as wheel:
            for name, data in files.items():
                entry = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
                executable = name.endswith(".so") or ".so." in name
                entry.external_attr = (0o755 if executable else 0o644) << 16
                entry.compress_type = zipfile.ZIP_DEFLATED
                wheel.writestr(entry, data)
        os.replace(temporary, target)
    except BaseException:
        os.unlink(temporary)
        raise
    print(target)


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__.strip().splitlines()[-1])
    main(*sys.argv[1:])
