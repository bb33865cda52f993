#!/usr/bin/python3
# coin-triangles.py FILE: the triangles Coin makes of a VRML 1.0 or 2.0 file,
# as the tests' outside judge of the VRML reader. Headless: no window, no X.
#
# Output: one line per triangle, in the order Coin's callback action meets
# them, each the three corners in world coordinates (the corner times the
# model matrix), nine numbers printed with %.9g and one space between:
#   x0 y0 z0 x1 y1 z1 x2 y2 z2
# Nothing else is printed on standard output. A file Coin cannot read gives
# a line on standard error and status 1.
import sys

from pivy import coin


def triangles(path):
    source = coin.SoInput()
    if not source.openFile(path):
        return None
    root = coin.SoDB.readAll(source)
    if root is None:
        return None
    root.ref()
    found = []

    def corners(_, action, v1, v2, v3):
        matrix = action.getModelMatrix()
        line = []
        for vertex in (v1, v2, v3):
            point = matrix.multVecMatrix(vertex.getPoint())
            line.extend(point.getValue())
        found.append(line)

    action = coin.SoCallbackAction()
    action.addTriangleCallback(coin.SoShape.getClassTypeId(), corners, None)
    action.apply(root)
    root.unref()
    return found


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: coin-triangles.py FILE\n")
        return 2
    coin.SoDB.init()
    found = triangles(sys.argv[1])
    if found is None:
        sys.stderr.write("coin-triangles.py: Coin can not read %s\n" % sys.argv[1])
        return 1
    for line in found:
        print(" ".join("%.9g" % value for value in line))
    return 0


if __name__ == "__main__":
    sys.exit(main())
