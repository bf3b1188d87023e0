# The progress pages' animation: a comet running round the logo's ring over
# the still picture, one lap per loop:
#   awk -v frames=30 -v out=DIR -v art=ARTDIR -f common.awk -f installanimate.awk
# writes DIR/f00.svg ... (the whole 540 x 360 page: background, still picture,
# comet) and DIR/region.txt, the square "x y w h" the comet stays in; every
# side is a multiple of 4, so it lands on whole pixels at every DPI factor.
BEGIN {
  PI = atan2(0, -1)
  cx = scene_centre_x(); cy = scene_centre_y(); r = scene_radius()
  ground = inline_svg(art "/pagebg.svg", "page") scene(art)
  for (f = 0; f < frames; f++) {
    file = sprintf("%s/f%02d.svg", out, f)
    print "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"540\" height=\"360\" viewBox=\"0 0 540 360\">" > file
    printf "%s", ground > file
    a = 2 * PI * f / frames - PI / 2
    # The tail: dots fading behind the head, along the ring.
    for (k = 18; k >= 1; k--) {
      b = a - k * 0.04
      printf "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.2f\" fill=\"#ffffff\" fill-opacity=\"%.3f\"/>\n", \
        cx + r * cos(b), cy + r * sin(b), 3.4 - 0.15 * k, 0.55 * (1 - k / 19) > file
    }
    hx = cx + r * cos(a); hy = cy + r * sin(a)
    printf "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"9\" fill=\"#ffffff\" fill-opacity=\"0.22\"/>\n", hx, hy > file
    printf "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"4.5\" fill=\"#ffffff\"/>\n", hx, hy > file
    print "</svg>" > file
    close(file)
  }
  # The ring and the head's glow, rounded out to multiples of 4.
  m = r + 10
  x0 = int((cx - m) / 4) * 4; y0 = int((cy - m) / 4) * 4
  x1 = int((cx + m + 3) / 4) * 4; y1 = int((cy + m + 3) / 4) * 4
  print x0, y0, x1 - x0, y1 - y0 > (out "/region.txt")
  close(out "/region.txt")
}
