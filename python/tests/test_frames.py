"""fleetscan.frame() against the command line's --json on the same files,
and fleetscan.dask.frame() on a cluster of worker processes."""
from __future__ import annotations

import json
import os
import pathlib

import pytest

import fleetscan
from conftest import run_command

pd = pytest.importorskip("pandas")


@pytest.fixture(scope="module")
def quoted_file(tmp_path_factory: pytest.TempPathFactory) -> pathlib.Path:
    """400 records, the last one's product with Latin-1 letters, quotes and
    a backslash."""
    path = tmp_path_factory.mktemp("quoted") / "QUOTED.DAT"
    made = run_command("create", path, "--records", "400", "--last", 'ÀÉ "Q" \\ ÿ end', "--seed", "7",
                       "--quiet")
    assert made.returncode == 0, made.stderr
    return path


def json_frame(*arguments) -> pd.DataFrame:
    listed = run_command("scan", *arguments, "--json")
    assert listed.returncode in (0, 1), listed.stderr
    lines = [json.loads(line) for line in listed.stdout.splitlines()]
    columns = ["record", *fleetscan._frame.FIELDS]
    return pd.DataFrame({c: [line[c] for line in lines] for c in columns},
                        columns=columns).astype({"record": "int64", **dict.fromkeys(columns[1:], object)})


@pytest.mark.parametrize("strings, exact", [(("e",), False), (("ÀÉ",), True), (('"q"', "\\"), False),
                                            (("zzzqqq",), False)])
def test_frame_holds_what_json_gives(quoted_file, strings, exact):
    expected = json_frame(quoted_file, *strings, *(["--exact"] if exact else []))
    got = fleetscan.frame(quoted_file, *strings, exact=exact)
    pd.testing.assert_frame_equal(got, expected)


def test_a_last_record_cut_short_is_padded(quoted_file, tmp_path):
    data = quoted_file.read_bytes()
    cut = tmp_path / "cut.dat"
    cut.write_bytes(data[:data.rindex("ÀÉ".encode("latin-1")) + 9])  # its product cut after 'ÀÉ "Q" \\'
    with fleetscan.scan(cut, "e") as matches:
        expected = [(n, *fields) for n, fields in matches.records()]
    got = fleetscan.frame(cut, "e")
    assert list(got.itertuples(index=False, name=None)) == expected
    assert got.PURCH.iloc[-1] == 'ÀÉ "Q" \\'


def test_a_frame_of_several_files_names_each(quoted_file, demo_file):
    paths = [demo_file, quoted_file, demo_file]
    got = fleetscan.frame(paths, "kit", start=10)
    each = [fleetscan.frame(path, "kit", start=10).assign(file=str(path)) for path in paths]
    pd.testing.assert_frame_equal(got, pd.concat(each, ignore_index=True))
    assert list(got.columns) == ["record", "CODE", "NAME", "NUMBER", "PURCH", "file"]


def test_frame_fields_ending_in_zero_bytes_keep_them(tmp_path, demo_file):
    # numpy's strings drop trailing zero bytes; the file's texts keep them.
    data = bytearray(demo_file.read_bytes())
    at = data.rindex("CAFÉ".encode("latin-1"))
    data[at + 4:at + 6] = b"\0\0"
    changed = tmp_path / "zero.dat"
    changed.write_bytes(bytes(data))
    assert fleetscan.frame(changed, "CAFÉ", exact=True).PURCH.tolist() == ["CAFÉ\0\0"]


def test_dask_frame_on_a_cluster_is_the_per_file_frames(quoted_file, demo_file, large_file):
    distributed = pytest.importorskip("distributed")
    import fleetscan.dask

    paths = [demo_file, quoted_file, large_file]
    with distributed.LocalCluster(n_workers=2, processes=True, threads_per_worker=1,
                                  dashboard_address=None) as cluster, distributed.Client(cluster):
        matches = fleetscan.dask.frame(paths, "kit", "e")
        assert matches.npartitions == 3
        parts = [matches.get_partition(i).compute() for i in range(3)]
        whole = matches.compute()
    for path, part in zip(paths, parts):
        pd.testing.assert_frame_equal(part, fleetscan.frame([path], "kit", "e"))
    pd.testing.assert_frame_equal(whole.reset_index(drop=True), fleetscan.frame(paths, "kit", "e"))
