"""What the bench's plotting scripts share: matplotlib, drawing into files
with no display, and saving a figure the same way every time."""
import sys

try:
    import matplotlib
except ImportError:
    # Debian's python3-matplotlib, installed for the system's python3, serves
    # another interpreter of the same version as well.
    sys.path.append("/usr/lib/python3/dist-packages")
    import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt  # noqa: E402  (after the back end is chosen)


def save(figure, output, dpi=90):
    """Writes the figure as a PNG with no date or version in it, so that the
    same figures give the same file."""
    figure.savefig(output, dpi=dpi, metadata={"Software": None})
