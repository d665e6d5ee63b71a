import os
import sys

# The source tree's package, over the library the build made (scripts/test sets PXFX_LIBRARY).
sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
