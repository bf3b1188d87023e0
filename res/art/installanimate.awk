# Frames of the progress page's animation as SVG (540 x 360, 96-DPI pixels):
#   awk -v frames=30 -v out=DIR -v logo=applogo.svg -f installanimate.awk
# writes DIR/f00.svg ... A loop: two waves drift one wavelength each way,
# rings spread from the logo, small lights rise; frame `frames` equals frame 0.
function wave(y0, amp, len, phase,   x, d) {
  d = sprintf("M0 0 H540 V%.2f", y0 + amp * sin(2 * PI * 540 / len + phase))
  for (x = 534; x >= 0; x -= 6)
    d = d sprintf(" L%d %.2f", x, y0 + amp * sin(2 * PI * x / len + phase))
  return d " Z"
}
BEGIN {
  PI = atan2(0, -1)
  # The logo's drawing without its root element, scaled into the middle.
  while ((getline line < logo) > 0) art = art line "\n"
  sub(/<\?xml[^>]*\?>/, "", art)
  sub(/<svg[^>]*>/, "", art)
  sub(/<\/svg>[ \t\n]*$/, "", art)
  gsub(/id="/, "id=\"logo-", art)
  gsub(/url\(#/, "url(#logo-", art)
  for (f = 0; f < frames; f++) {
    t = f / frames
    file = sprintf("%s/f%02d.svg", out, f)
    print "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"540\" height=\"360\" viewBox=\"0 0 540 360\">" > file
    print "<rect width=\"540\" height=\"360\" fill=\"#ffffff\"/>" > file
    printf "<path d=\"%s\" fill=\"#d6e4fd\"/>\n", wave(240, 6, 180, -2 * PI * t) > file
    printf "<path d=\"%s\" fill=\"#216af1\"/>\n", wave(232, 7, 270, 2 * PI * t) > file
    print "<circle cx=\"470\" cy=\"-10\" r=\"150\" fill=\"#ffffff\" fill-opacity=\"0.07\"/>" > file
    print "<circle cx=\"540\" cy=\"92\" r=\"54\" fill=\"#ffffff\" fill-opacity=\"0.05\"/>" > file
    print "<circle cx=\"-10\" cy=\"250\" r=\"110\" fill=\"#ffffff\" fill-opacity=\"0.045\"/>" > file
    for (k = 0; k < 3; k++) {
      u = t + k / 3; u -= int(u)
      printf "<circle cx=\"270\" cy=\"112\" r=\"%.2f\" fill=\"#ffffff\" fill-opacity=\"%.3f\" stroke=\"#ffffff\" stroke-opacity=\"%.3f\" stroke-width=\"1.5\"/>\n", \
        50 + 80 * u, 0.06 * (1 - u), 0.45 * (1 - u) * (1 - u) > file
    }
    # Lights: x, start height, size; each rises 90 px per loop and fades out.
    split("96 200 3|150 150 2|392 190 2.5|446 130 3|60 120 2|482 210 2", lights, "|")
    for (k = 1; k <= 6; k++) {
      split(lights[k], p, " ")
      u = t + k / 6; u -= int(u)
      printf "<circle cx=\"%s\" cy=\"%.2f\" r=\"%s\" fill=\"#ffffff\" fill-opacity=\"%.3f\"/>\n", \
        p[1], p[2] - 90 * u, p[3], 0.55 * sin(PI * u) > file
    }
    printf "<g transform=\"translate(222 64) scale(0.6)\">%s</g>\n", art > file
    print "</svg>" > file
    close(file)
  }
}
