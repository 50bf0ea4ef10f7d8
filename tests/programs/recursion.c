/* Recursion: Fibonacci, Ackermann, Towers of Hanoi, permutations, eight queens,
   the greatest common divisor and a recursive binary search. */
#include "rt.h"

/* Doubly recursive with no memo, so fib(24) makes 2 × fib(25) − 1 = 150049 calls and returns
   46368, as the check in main expects. n of 0 or 1 returns n itself. */
static int fib(int n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }

/* ackermann(2, n) equals 2n + 3 and ackermann(3, n) equals 2^(n+3) − 3, so main prints 9 and 61.
   The nested call deepens the stack. */
static int ackermann(int m, int n) {
  if (m == 0) return n + 1;
  if (n == 0) return ackermann(m - 1, 1);
  return ackermann(m - 1, ackermann(m, n - 1));
}

/* Never reset, so it counts every hanoi call in the program: 12 disks take 2^12 − 1 = 4095 moves. */
static int moves;
static int pegs[3];

/* Moves n − 1 disks to the spare peg, one disk to the target, then the n − 1 on top of it, keeping
   the per-peg counts that main checks. */
static void hanoi(int n, int from, int to, int via) {
  if (!n) return;
  hanoi(n - 1, from, via, to);
  --pegs[from];
  ++pegs[to];
  ++moves;
  hanoi(n - 1, via, to, from);
}

static int permutations(int *v, int k, int n) {
  if (k == n) return 1;
  int count = 0;
  for (int i = k; i < n; ++i) {
    /* Swapping back after each call leaves v unchanged on return, and the count is (n − k)!, 5040
       for seven. */
    int t = v[k]; v[k] = v[i]; v[i] = t;
    count += permutations(v, k + 1, n);
    t = v[k]; v[k] = v[i]; v[i] = t;
  }
  return count;
}

static int queens(int row, int n, unsigned cols, unsigned diag1, unsigned diag2) {
  if (row == n) return 1;
  int count = 0;
  for (int c = 0; c < n; ++c) {
    /* Both diagonal indices run from 0 to 2n − 2, so the bit sets fit in 32 bits only for n up to
       16. Eight queens give 92. */
    unsigned d1 = 1u << (row + c), d2 = 1u << (row - c + n - 1);
    if ((cols >> c & 1) || (diag1 & d1) || (diag2 & d2)) continue;
    count += queens(row + 1, n, cols | 1u << c, diag1 | d1, diag2 | d2);
  }
  return count;
}

/* Euclid. 1071·13 and 462·13 reduce to 13 · 21 = 273. A b of 0 returns a. */
static unsigned gcd(unsigned a, unsigned b) { return b ? gcd(b, a % b) : a; }

static int search(const int *v, int lo, int hi, int key) {
  if (lo > hi) return -1;
  /* Bounds are inclusive. For 1681 the probes are 31, 47, 39 and 43, then 41 is found. 1682 ends
     with lo > hi and returns −1. */
  int mid = lo + (hi - lo) / 2;
  if (v[mid] == key) return mid;
  return v[mid] < key ? search(v, mid + 1, hi, key) : search(v, lo, mid - 1, key);
}

int main(void) {
  put_str("recursion\n");
  put_line("fib(24)", fib(24));
  put_line("ackermann(2,3)", ackermann(2, 3));
  put_line("ackermann(3,3)", ackermann(3, 3));
  pegs[0] = 12;
  hanoi(12, 0, 2, 1);
  put_line("hanoi(12) moves", moves);
  check("hanoi pegs", pegs[0] == 0 && pegs[1] == 0 && pegs[2] == 12);
  int v[7] = {1, 2, 3, 4, 5, 6, 7};
  put_line("permutations(7)", permutations(v, 0, 7));
  check("permutations restore", v[0] == 1 && v[6] == 7);
  put_line("queens(8)", queens(0, 8, 0, 0, 0));
  put_line("gcd", (int)gcd(1071u * 13u, 462u * 13u));
  int sq[64];
  for (int i = 0; i < 64; ++i) sq[i] = i * i;
  put_line("search 1681", search(sq, 0, 63, 1681));
  put_line("search 1682", search(sq, 0, 63, 1682));
  check("fib", fib(24) == 46368);
  put_line("failures", failures);
  return failures;
}
