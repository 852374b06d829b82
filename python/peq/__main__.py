"""python3 -m peq: the command line."""

import sys

from .cli import main

sys.exit(main())
