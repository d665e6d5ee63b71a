// The shared library takes all of its code from pxfx_core.
