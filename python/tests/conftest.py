"""Fixtures: the command line the module is held to, and demo data files
that it makes."""
from __future__ import annotations

import os
import pathlib
import subprocess

import pytest


def run_command(*arguments: str | os.PathLike) -> subprocess.CompletedProcess:
    """The command line's run with `arguments`, in a UTF-8 locale."""
    command = os.environ.get("FLEETSCAN_COMMAND", "fleetscan")
    return subprocess.run([command, *map(os.fspath, arguments)], capture_output=True, text=True,
                          env={**os.environ, "LC_ALL": "C.UTF-8"}, check=False)


@pytest.fixture(scope="session")
def demo_file(tmp_path_factory: pytest.TempPathFactory) -> pathlib.Path:
    """3000 records made by the command line; the last one's product is "CAFÉ"."""
    path = tmp_path_factory.mktemp("demo") / "DEMOFILE.DAT"
    made = run_command("create", path, "--records", "3000", "--last", "CAFÉ", "--seed", "18",
                       "--quiet")
    assert made.returncode == 0, made.stderr
    return path


@pytest.fixture(scope="session")
def large_file(tmp_path_factory: pytest.TempPathFactory) -> pathlib.Path:
    """400,000 records, enough for a scan on several threads."""
    path = tmp_path_factory.mktemp("large") / "DEMOFILE.DAT"
    made = run_command("create", path, "--records", "400000", "--last", "LAST ONE", "--seed", "3",
                       "--quiet")
    assert made.returncode == 0, made.stderr
    return path
