#!/usr/bin/python3
"""The loopback test site (tests/site) with what the video tests add to it:

  /media/<clip>/<file>   the clips that make_media.py made, with byte ranges,
                         as a video server answers them
  /video.js/<file>       the real video.js player (npm, install.sh): its dist folder
  <page>                 the pages of tests/media/www: vjs.html, the player

Every other path is the test site's. Like the site, all of it also answers
under /u/<token>/, so pages in a frameset keep their relative links.

    tests/media/media_site.py --media DIR [--port N]   # prints its origin
"""

import argparse
import os
import re
import signal
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "site"))
import server  # noqa: E402  (the test site, tests/site/server.py)

PAGES = os.path.join(HERE, "www")
VIDEO_JS = os.path.join(HERE, "node_modules", "video.js", "dist")
MEDIA_TYPES = {
    ".mp4": "video/mp4",
    ".m4s": "video/iso.segment",
    ".webm": "video/webm",
    ".m3u8": "application/vnd.apple.mpegurl",
    ".ts": "video/mp2t",
    ".css": "text/css; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".woff": "font/woff",
}
RANGE = re.compile(r"^bytes=(\d*)-(\d*)$")


def inside(folder, relative):
    """The file `relative` under `folder`, or None when it is not one."""
    folder = os.path.abspath(folder)
    full = os.path.normpath(os.path.join(folder, relative))
    return full if full.startswith(os.path.join(folder, "")) and os.path.isfile(full) else None


class MediaRoutes(server.SiteHandler):
    """The video tests' routes before the site's own; mixed in before the
    site's handler, or before a subclass of it."""

    def do_GET(self):
        _, path, _ = self._route()
        for prefix, folder in (("/media/", self.server.media_dir), ("/video.js/", VIDEO_JS)):
            if path.startswith(prefix):
                found = inside(folder, path[len(prefix):])
                if found is None:
                    self._answer(404, b"not found\n")
                else:
                    self._ranged(found)
                return
        super().do_GET()

    do_HEAD = do_GET

    def _file(self, name):
        found = inside(PAGES, name.lstrip("/"))
        if found is None:
            return super()._file(name)
        with open(found, "rb") as f:
            return f.read(), server.CONTENT_TYPES.get(os.path.splitext(found)[1], "text/plain")

    def _ranged(self, path):
        """The file, or the one byte range that a Range header asks for."""
        size = os.path.getsize(path)
        first, last, status = 0, size - 1, 200
        match = RANGE.match(self.headers.get("Range") or "")
        if match and (match.group(1) or match.group(2)):
            if match.group(1):
                first = int(match.group(1))
                last = min(int(match.group(2)), size - 1) if match.group(2) else size - 1
            else:
                first = max(0, size - int(match.group(2)))
            if first > last:
                self._answer(416, headers=[("Content-Range", f"bytes */{size}")])
                return
            status = 206
        with open(path, "rb") as f:
            f.seek(first)
            body = f.read(last - first + 1)
        headers = [("Accept-Ranges", "bytes")]
        if status == 206:
            headers.append(("Content-Range", f"bytes {first}-{last}/{size}"))
        content_type = MEDIA_TYPES.get(os.path.splitext(path)[1], "application/octet-stream")
        self._answer(status, body, content_type, headers)


def start_media_site(port, media_dir, handler=MediaRoutes):
    """The site with the video routes on 127.0.0.1:port, serving `media_dir`."""
    site = server.SiteServer(port)
    site.RequestHandlerClass = handler
    site.media_dir = os.path.abspath(media_dir)
    return site.start()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--media", required=True, help="the folder make_media.py wrote")
    parser.add_argument("--port", type=int, default=0, help="default: a free one")
    args = parser.parse_args()
    site = start_media_site(args.port, args.media)
    print(f"media site: serving {site.origin}", file=sys.stderr, flush=True)
    signal.sigwait({signal.SIGINT, signal.SIGTERM})
    site.stop()


if __name__ == "__main__":
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT, signal.SIGTERM})
    main()
