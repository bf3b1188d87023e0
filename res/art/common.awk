# Functions the drawing scripts share (run with -f common.awk before the script).

# The drawing of an SVG file without its root element, its ids prefixed so
# that several files can share one document.
function inline_svg(path, prefix,   line, art) {
  art = ""
  while ((getline line < path) > 0) art = art line "\n"
  close(path)
  sub(/<\?xml[^>]*\?>/, "", art)
  gsub(/<!--[^>]*-->/, "", art)
  sub(/<svg[^>]*>/, "", art)
  sub(/<\/svg>[ \t\n]*$/, "", art)
  gsub(/id="/, "id=\"" prefix "-", art)
  gsub(/url\(#/, "url(#" prefix "-", art)
  return art
}

# The progress pages' still picture over the page background: white ground
# under two waves, the logo in the middle and the ring the comet runs on.
# The ring's centre and radius are shared with the animation.
function scene_centre_x() { return 270 }
function scene_centre_y() { return 108 }
function scene_radius() { return 64 }
function scene(art,   s) {
  s = "<path d=\"M0 232 Q67.5 246 135 232 T270 232 T405 232 T540 232 V360 H0 Z\" fill=\"#d6e4fd\"/>\n"
  s = s "<path d=\"M0 240 Q45 252 90 240 T180 240 T270 240 T360 240 T450 240 T540 240 V360 H0 Z\" fill=\"#ffffff\"/>\n"
  s = s sprintf("<circle cx=\"%d\" cy=\"%d\" r=\"%d\" fill=\"#ffffff\" fill-opacity=\"0.05\" stroke=\"#ffffff\" stroke-opacity=\"0.14\" stroke-width=\"1.5\"/>\n", \
    scene_centre_x(), scene_centre_y(), scene_radius() + 34)
  s = s sprintf("<circle cx=\"%d\" cy=\"%d\" r=\"%d\" fill=\"#ffffff\" fill-opacity=\"0.06\" stroke=\"#ffffff\" stroke-opacity=\"0.3\" stroke-width=\"1.5\"/>\n", \
    scene_centre_x(), scene_centre_y(), scene_radius())
  s = s "<g transform=\"translate(222 62) scale(0.6)\">" inline_svg(art "/applogo.svg", "logo") "</g>\n"
  return s
}
