/* Sorting: insertion sort, quicksort and heapsort of the same pseudo-random data,
   each checked for order and for the same contents. */
#include "rt.h"

#define N 300

/* The same input is copied into a, b and c, so each algorithm sorts its own array and the results
   can be compared. */
static int data[N], a[N], b[N], c[N];

static void insertion(int *v, int n) {
  for (int i = 1; i < n; ++i) {
    int x = v[i], j = i - 1;
    /* Larger elements shift one place right until x's slot is found, and equal elements keep their
       order. */
    while (j >= 0 && v[j] > x) {
      v[j + 1] = v[j];
      --j;
    }
    v[j + 1] = x;
  }
}

static void quick(int *v, int lo, int hi) {
  /* Partitions around the middle value, leaving lo..j at most p and i..hi at least p. Recursion
     goes into the smaller part and the loop continues on the larger, so the depth stays within
     log2 of the length. */
  while (lo < hi) {
    int p = v[(lo + hi) / 2], i = lo, j = hi;
    while (i <= j) {
      while (v[i] < p) ++i;
      while (v[j] > p) --j;
      if (i <= j) {
        int t = v[i];
        v[i] = v[j];
        v[j] = t;
        ++i;
        --j;
      }
    }
    if (j - lo < hi - i) {
      quick(v, lo, j);
      lo = i;
    } else {
      quick(v, i, hi);
      hi = j;
    }
  }
}

/* Moves v[root] down the max-heap in v[0..n-1], swapping with the larger child until neither child
   is bigger. */
static void sift(int *v, int root, int n) {
  for (;;) {
    int child = 2 * root + 1;
    if (child >= n) return;
    if (child + 1 < n && v[child + 1] > v[child]) ++child;
    if (v[root] >= v[child]) return;
    int t = v[root];
    v[root] = v[child];
    v[child] = t;
    root = child;
  }
}

static void heap(int *v, int n) {
  /* Heapifies from the last parent (index 149 for 300 elements). Each step then swaps the maximum
     to the end and shrinks the heap by one. */
  for (int i = n / 2 - 1; i >= 0; --i) sift(v, i, n);
  for (int end = n - 1; end > 0; --end) {
    int t = v[0];
    v[0] = v[end];
    v[end] = t;
    sift(v, 0, end);
  }
}

static int sorted(const int *v, int n) {
  for (int i = 1; i < n; ++i)
    if (v[i - 1] > v[i]) return 0;
  return 1;
}

static unsigned digest(const int *v, int n) {
  /* FNV-1a over the values, so the printed digest depends on their order as well as their
     contents. */
  unsigned h = 2166136261u;
  for (int i = 0; i < n; ++i) h = (h ^ (unsigned)v[i]) * 16777619u;
  return h;
}

int main(void) {
  unsigned seed = 12345;
  for (int i = 0; i < N; ++i) {
    seed = seed * 1664525u + 1013904223u;
    /* seed >> 8 is below 2^24, so the int is nonnegative and the values lie in −5000..4999. */
    data[i] = (int)(seed >> 8) % 10000 - 5000;
  }
  memcpy(a, data, sizeof a);
  memcpy(b, data, sizeof b);
  memcpy(c, data, sizeof c);
  insertion(a, N);
  quick(b, 0, N - 1);
  heap(c, N);
  put_str("sort\n");
  check("insertion", sorted(a, N));
  check("quicksort", sorted(b, N));
  check("heapsort", sorted(c, N));
  check("same", memcmp(a, b, sizeof a) == 0 && memcmp(a, c, sizeof a) == 0);
  put_line("min", a[0]);
  put_line("median", a[N / 2]);
  put_line("max", a[N - 1]);
  put_str("digest ");
  put_hex(digest(a, N));
  put_char('\n');
  put_line("failures", failures);
  return failures;
}
