"""A log file of 4294967295 bytes or more is stored in the zip64 form."""
import os
import struct
import subprocess
import zipfile

from conftest import ZIP_OK
from test_log_archive import ZIP64_EXTRA, extra_ids

LARGE = 0xFFFFFFFF  # the smallest size that needs zip64


def local_extra(path, info):
    with open(path, "rb") as f:
        f.seek(info.header_offset)
        header = f.read(30)
        name_len, extra_len = struct.unpack_from("<HH", header, 26)
        f.seek(info.header_offset + 30 + name_len)
        return f.read(extra_len)


def test_sparse_file_at_the_limit_uses_zip64(tmp_path, probe):
    base, archive = tmp_path / "plugin", str(tmp_path / "out.zip")
    base.mkdir()
    with open(base / "big.log", "wb") as f:
        f.write(b"head of a large log\n")
        f.truncate(LARGE)
    (base / "small.log").write_bytes(b"x" * (LARGE // 4096))

    assert probe("zip", archive, str(base), "small.log", "big.log") == ZIP_OK
    with zipfile.ZipFile(archive) as z:
        small, big = z.getinfo("small.log"), z.getinfo("big.log")
        assert big.file_size == LARGE
        assert ZIP64_EXTRA in extra_ids(local_extra(archive, big))
        assert ZIP64_EXTRA not in extra_ids(local_extra(archive, small))
        assert ZIP64_EXTRA not in extra_ids(small.extra)
        with z.open(big) as entry:
            assert entry.read(20) == b"head of a large log\n"
    # unzip reads every byte back and checks the CRC.
    assert subprocess.run(["unzip", "-tqq", archive]).returncode == 0
