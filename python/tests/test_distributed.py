"""The recipe for folders of pictures on a Dask cluster gives what one process gives."""
import os

import numpy as np
import pytest

distributed = pytest.importorskip("distributed")
Image = pytest.importorskip("PIL.Image")

import pxfx  # noqa: E402
import pxfx.distributed  # noqa: E402


def test_local_cluster_matches_one_process(tmp_path):
    sources = []
    for i in range(6):
        rng = np.random.default_rng(i)
        path = tmp_path / f"in{i}.png"
        Image.fromarray(rng.integers(0, 255, (48 + i, 64, 3), dtype=np.uint8)).save(path)
        sources.append(str(path))
    out_dir = tmp_path / "out"
    with distributed.LocalCluster(n_workers=3, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        outputs = pxfx.distributed.apply_to_files(client, "swirl", sources, str(out_dir), angle=3000)
    assert [os.path.basename(o) for o in outputs] == [f"in{i}.png" for i in range(6)]
    for source, output in zip(sources, outputs):
        expected = pxfx.swirl(np.asarray(Image.open(source)).copy(), angle=3000)
        assert np.array_equal(np.asarray(Image.open(output)), expected)
    assert not [f for f in os.listdir(out_dir) if f.startswith(".")], "no temporary file is left"
