#!/usr/bin/python3
"""Watches the X server for PenRook's windows and reads each one's picture over and
over from the moment it is mapped, as fast as the server answers, so that a frame
the program shows only briefly is still seen.

Prints one JSON line per frame: {"id", "width", "height", "ms", "mean"}, where `ms`
counts from the window's first frame and `mean` is the frame's mean brightness
(0 black to 1 white, Rec. 709 weights on every fourth pixel of every fourth row).
Each window is read for --seconds after it maps, and only while no other window
stands above any part of it: the server keeps no picture of a covered part, and
XGetImage gives whatever covers it instead (a window mapped above it that has not
drawn yet reads black). The script ends when its standard input closes or after
--total seconds. Only Xlib through ctypes: it needs no module
beyond the interpreter's own.
"""
import argparse
import ctypes
import ctypes.util
import json
import select
import sys
import time

xlib = ctypes.CDLL(ctypes.util.find_library('X11'))
Window = ctypes.c_ulong


class XWindowAttributes(ctypes.Structure):
    _fields_ = [('x', ctypes.c_int), ('y', ctypes.c_int), ('width', ctypes.c_int), ('height', ctypes.c_int),
                ('border_width', ctypes.c_int), ('depth', ctypes.c_int), ('visual', ctypes.c_void_p),
                ('root', Window), ('class_', ctypes.c_int), ('bit_gravity', ctypes.c_int),
                ('win_gravity', ctypes.c_int), ('backing_store', ctypes.c_int),
                ('backing_planes', ctypes.c_ulong), ('backing_pixel', ctypes.c_ulong),
                ('save_under', ctypes.c_int), ('colormap', ctypes.c_ulong),
                ('map_installed', ctypes.c_int), ('map_state', ctypes.c_int),
                ('all_event_masks', ctypes.c_long), ('your_event_mask', ctypes.c_long),
                ('do_not_propagate_mask', ctypes.c_long), ('override_redirect', ctypes.c_int),
                ('screen', ctypes.c_void_p)]


class XClassHint(ctypes.Structure):
    # Pointers, not c_char_p: the strings are the server's, to be given back with XFree.
    _fields_ = [('res_name', ctypes.c_void_p), ('res_class', ctypes.c_void_p)]


class XImage(ctypes.Structure):
    _fields_ = [('width', ctypes.c_int), ('height', ctypes.c_int), ('xoffset', ctypes.c_int),
                ('format', ctypes.c_int), ('data', ctypes.c_void_p), ('byte_order', ctypes.c_int),
                ('bitmap_unit', ctypes.c_int), ('bitmap_bit_order', ctypes.c_int),
                ('bitmap_pad', ctypes.c_int), ('depth', ctypes.c_int), ('bytes_per_line', ctypes.c_int),
                ('bits_per_pixel', ctypes.c_int), ('red_mask', ctypes.c_ulong),
                ('green_mask', ctypes.c_ulong), ('blue_mask', ctypes.c_ulong)]


IsViewable = 2
InputOutput = 1
ZPixmap = 2
AllPlanes = ctypes.c_ulong(0xFFFFFFFF)

xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultRootWindow.restype = Window
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                            ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
xlib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XWindowAttributes)]
xlib.XGetClassHint.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XClassHint)]
xlib.XGetImage.restype = ctypes.POINTER(XImage)
xlib.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                           ctypes.c_ulong, ctypes.c_int]
xlib.XFree.argtypes = [ctypes.c_void_p]
xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

# A window that goes between two requests makes the server answer with an error; the
# default handler would end the process, so errors are only noted.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_ignore = ERROR_HANDLER(lambda display, event: 0)
xlib.XSetErrorHandler(_ignore)


def children(display, root):
    root_ret, parent_ret = Window(), Window()
    kids = ctypes.POINTER(Window)()
    count = ctypes.c_uint()
    if not xlib.XQueryTree(display, root, ctypes.byref(root_ret), ctypes.byref(parent_ret),
                           ctypes.byref(kids), ctypes.byref(count)):
        return []
    out = [kids[i] for i in range(count.value)]
    if kids:
        xlib.XFree(kids)
    return out


def is_penrook(display, window):
    hint = XClassHint()
    if not xlib.XGetClassHint(display, window, ctypes.byref(hint)):
        return False
    names = []
    for p in (hint.res_name, hint.res_class):
        if p:
            names.append(ctypes.string_at(p).lower())
            xlib.XFree(p)
    return b'penrook' in names


def viewable_box(display, window):
    """(x, y, width, height) of a mapped window that shows something, else None."""
    attrs = XWindowAttributes()
    if not xlib.XGetWindowAttributes(display, window, ctypes.byref(attrs)):
        return None
    if attrs.map_state != IsViewable or attrs.class_ != InputOutput:
        return None
    return attrs.x, attrs.y, attrs.width, attrs.height


def overlap(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def covered(display, root, window, box):
    """Whether a mapped window stands above any part of `window`. The server answers
    requests in order, so asked after a read, this tells whether one already stood
    there when the picture was taken."""
    stack = children(display, root)
    if window not in stack:
        return True
    for above in stack[stack.index(window) + 1:]:
        other = viewable_box(display, above)
        if other is not None and overlap(box, other):
            return True
    return False


def mean_brightness(display, window, width, height):
    image = xlib.XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap)
    if not image:
        return None
    try:
        img = image.contents
        if img.bits_per_pixel != 32:
            raise SystemExit(f'unexpected {img.bits_per_pixel} bits a pixel')
        data = ctypes.string_at(img.data, img.bytes_per_line * img.height)
        total, count = 0.0, 0
        for row in range(0, img.height, 4):
            line = data[row * img.bytes_per_line: row * img.bytes_per_line + img.width * 4]
            # Little-endian 32-bit pixels: blue, green, red, unused.
            b, g, r = line[0::16], line[1::16], line[2::16]
            total += 0.0722 * sum(b) + 0.7152 * sum(g) + 0.2126 * sum(r)
            count += len(b)
        return total / (255.0 * count) if count else None
    finally:
        # What XDestroyImage (a macro) does for an image that XGetImage made.
        xlib.XFree(image.contents.data)
        xlib.XFree(image)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--seconds', type=float, default=3.0, help='how long each window is read after it maps')
    parser.add_argument('--total', type=float, default=120.0, help='how long the script runs at most')
    options = parser.parse_args()
    display = xlib.XOpenDisplay(None)
    if not display:
        raise SystemExit('cannot open the X display')
    root = xlib.XDefaultRootWindow(display)
    first_seen = {}
    ours = {}
    ended = time.monotonic() + options.total
    while time.monotonic() < ended:
        if select.select([sys.stdin], [], [], 0)[0] and not sys.stdin.readline():
            break
        for window in children(display, root):
            box = viewable_box(display, window)
            if box is None:
                continue
            if window not in ours:
                ours[window] = is_penrook(display, window)
            if not ours[window] or box[2] <= 20 or box[3] <= 20:
                continue
            now = time.monotonic()
            if now - first_seen.get(window, now) > options.seconds:
                continue
            size = box[2], box[3]
            mean = mean_brightness(display, window, *size)
            if mean is None or covered(display, root, window, box):
                continue
            start = first_seen.setdefault(window, now)
            print(json.dumps({'id': hex(window), 'width': size[0], 'height': size[1],
                              'ms': round((now - start) * 1000), 'mean': round(mean, 4)}), flush=True)
        xlib.XSync(display, 0)


if __name__ == '__main__':
    main()
