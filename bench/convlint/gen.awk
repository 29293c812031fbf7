# Writes a large conversation file for timing convlint:
#   awk -v pages=200000 -v links=1000000 -f gen.awk > big.txt
# Every page has a line of text and links/pages links (linkto with its link
# text, then a left and a right arrow); targets are spread over the whole file
# and written in changing letter case, and one link in 1000 leads to a page
# that does not exist. The output depends only on the two numbers.
BEGIN {
  if (pages == "") pages = 200000
  if (links == "") links = 1000000
  per = int(links / pages)
  if (per < 1) per = 1
  seed = 12345
  made = 0
  for (p = 0; p < pages; p++) {
    printf "[page=\"%s\"]\n", name(p)
    printf "You stand in room %d of the generated conversation.\n", p
    for (k = 0; k < per && made < links; k++) {
      made++
      target = (made % 1000 == 0) ? sprintf("missing%d", made) : name(next_page())
      if (made % 7 == 0) target = toupper(target)
      if (k == per - 1 && per >= 3) {
        printf "[right=\"%s\"]\n", target
      } else if (k == per - 2 && per >= 3) {
        printf "[left=\"%s\"]\n", target
      } else {
        printf "[link=\"Go on to the next room\"]\n[linkto=\"%s\"]\n", target
      }
    }
    printf "[endpage]\n"
  }
}

function name(n) { return n == 0 ? "start" : sprintf("room%06d", n) }

# Park-Miller generator: exact in awk's double arithmetic.
function next_page() {
  seed = (seed * 16807) % 2147483647
  return seed % pages
}
