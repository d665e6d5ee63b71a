"""Folders of pictures too large for one machine, on Dask distributed.

    from dask.distributed import Client
    import pxfx.distributed
    client = Client("tcp://scheduler:8786")          # or LocalCluster() on one machine
    outputs = pxfx.distributed.apply_to_files(client, "swirl", paths, "out/", angle=3000)

Each file is read, processed and written on a worker, so pictures never travel through the
scheduler; each output is written whole or not at all (a temporary file beside it, renamed). Every
worker needs pxfx importable and its library findable (PXFX_LIBRARY), and the input and output
folders on storage every worker sees.
"""
import os
import tempfile


def process_file(effect, source, destination, params):
    """Applies one effect to one picture file (anything Pillow reads) and writes it as PNG."""
    from PIL import Image

    import pxfx

    with Image.open(source) as picture:
        picture.load()
        result = pxfx.apply(effect, picture, **params)
    folder = os.path.dirname(os.path.abspath(destination))
    handle, temporary = tempfile.mkstemp(dir=folder, prefix=".pxfx-", suffix=".png")
    try:
        with os.fdopen(handle, "wb") as out:
            result.save(out, format="PNG")
        os.replace(temporary, destination)
    except BaseException:
        os.unlink(temporary)
        raise
    return destination


def output_path(source, out_dir):
    stem = os.path.splitext(os.path.basename(source))[0]
    return os.path.join(out_dir, stem + ".png")


def apply_to_files(client, effect, sources, out_dir, **params):
    """Runs the effect over every file on the cluster behind `client`; returns the output paths in
    the order of `sources`. A failure on one file raises once every other file is done."""
    os.makedirs(out_dir, exist_ok=True)
    futures = [client.submit(process_file, effect, s, output_path(s, out_dir), params, pure=False)
               for s in sources]
    results = client.gather(futures, errors="skip")
    failed = [s for s, f in zip(sources, futures) if f.status == "error"]
    if failed:
        first = next(f for f in futures if f.status == "error")
        raise RuntimeError(f"pxfx: {len(failed)} of {len(sources)} files failed, first {failed[0]}: "
                           f"{first.exception()!r}")
    return list(results)

