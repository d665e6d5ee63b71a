# Installs the pure-Python package; it finds libpxfx at run time (see pxfx/_native.py).
from setuptools import setup

setup(
    name="pxfx",
    version="0.1.0",
    description="Image special effects on numpy arrays and Pillow images, over the pxfx C library",
    license="MIT",
    packages=["pxfx"],
    python_requires=">=3.8",
    install_requires=["numpy"],
    extras_require={"pillow": ["Pillow"], "distributed": ["distributed"]},
)
