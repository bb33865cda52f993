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
#
# coin-triangles.py --shapes FILE: one line per VRML 2.0 Shape instead, in
# scene order: "textured" or "plain" (whether its Appearance has a texture),
# then the diffuse colour of its Material, three numbers with %.9g, or
# "none" without a material.
import sys

from pivy import coin


def read_scene(path):
    source = coin.SoInput()
    if not source.openFile(path):
        return None
    root = coin.SoDB.readAll(source)
    if root is None:
        return None
    root.ref()
    return root


def triangles(path):
    root = read_scene(path)
    if root is None:
        return None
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


def shapes(path):
    root = read_scene(path)
    if root is None:
        return None
    search = coin.SoSearchAction()
    search.setType(coin.SoVRMLShape.getClassTypeId())
    search.setInterest(coin.SoSearchAction.ALL)
    search.apply(root)
    found = []
    paths = search.getPaths()
    for i in range(paths.getLength()):
        appearance = paths[i].getTail().appearance.getValue()
        material = appearance.material.getValue() if appearance else None
        texture = appearance.texture.getValue() if appearance else None
        words = ["textured" if texture else "plain"]
        if material:
            words.extend("%.9g" % value for value in material.diffuseColor.getValue().getValue())
        else:
            words.append("none")
        found.append(words)
    root.unref()
    return found


def main():
    arguments = sys.argv[1:]
    report = triangles
    if arguments and arguments[0] == "--shapes":
        report = shapes
        arguments = arguments[1:]
    if len(arguments) != 1:
        sys.stderr.write("usage: coin-triangles.py [--shapes] FILE\n")
        return 2
    coin.SoDB.init()
    found = report(arguments[0])
    if found is None:
        sys.stderr.write("coin-triangles.py: Coin can not read %s\n" % arguments[0])
        return 1
    for line in found:
        print(" ".join(value if isinstance(value, str) else "%.9g" % value for value in line))
    return 0


if __name__ == "__main__":
    sys.exit(main())
