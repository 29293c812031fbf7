# Writes a conversation file whose page names are chosen to collide in a
# hash table:
#   LC_ALL=C awk -v pages=80000 -v crafted=1 -f flood.awk > flood.txt
# With crafted=1 the 120-byte names differ only in the top bit of bytes
# 7, 15, ..., 119, an even number of them set: under a hash that xors each
# 8-byte word into its state and multiplies, every name of one group of
# 16384 gets the same hash. With crafted=0 the names are random letters of
# the same length, for comparison. Every page links to the next one.
BEGIN {
  if (pages == "") pages = 80000
  seed = 4242
  printf "[page=\"start\"]\n[goto=\"%s\"]\n[endpage]\n", name(0)
  for (p = 0; p < pages; p++) {
    printf "[page=\"%s\"]\n", name(p)
    printf "Room %d.\n", p
    printf "[goto=\"%s\"]\n", (p + 1 < pages) ? name(p + 1) : "exit"
    printf "[endpage]\n"
  }
}

function name(n,    s, w, flips, subset, i) {
  if (!crafted) {
    srand_state = n * 2654435761 % 4294967296
    s = ""
    for (i = 0; i < 120; i++) s = s sprintf("%c", 97 + next_rand() % 26)
    return s
  }
  subset = n % 16384
  s = sprintf("%c", 97 + int(n / 16384))
  flips = 0
  for (w = 0; w < 15; w++) {
    s = s (w == 0 ? "qqqqqq" : "qqqqqqq")
    bit = (w < 14) ? int(subset / 2 ^ w) % 2 : flips % 2
    flips += bit
    s = s (bit ? sprintf("%c", 241) : "q")
  }
  return s
}

function next_rand() {
  srand_state = (srand_state * 1103515245 + 12345) % 2147483648
  return int(srand_state / 65536)
}
