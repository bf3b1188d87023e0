# The progress pages' still picture, drawn over the page background:
#   awk -v out=DIR -v art=ARTDIR -f common.awk -f installscene.awk
# writes DIR/installscene.svg (540 x 360, transparent where the page shows).
BEGIN {
  file = out "/installscene.svg"
  print "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"540\" height=\"360\" viewBox=\"0 0 540 360\">" > file
  printf "%s", scene(art) > file
  print "</svg>" > file
  close(file)
}
