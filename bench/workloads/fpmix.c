/* Floating-point workload of the speed benchmark (hard float): a double matrix product,
   a small n-body step with square roots, a Mandelbrot grid, single-precision series and
   a polynomial kept in registers, repeated; prints one checksum per kernel. */
#include "rt.h"

/* Times main runs each kernel; the kernels redraw their inputs from the shared generator, so each
   round works on new data. */
#define ROUNDS 1800

/* Generator state shared by all kernels, so each checksum also depends on the fixed order in which
   main calls them. */
static uint32_t seed = 777;

static double rnd(void) {
  seed = seed * 1664525u + 1013904223u;
  /* The top 24 bits scaled by 2^-24 give a value in [0,1); seed >> 8 == 8388608 gives 0.5. */
  return (double)(seed >> 8) * (1.0 / 16777216.0);
}

/* Rotates the hash left by five and XORs in the value scaled by 4096 and truncated, so differences
   finer than 1/4096 leave the checksum unchanged. */
static uint32_t fold(uint32_t h, double v) { return (h << 5 | h >> 27) ^ (uint32_t)(int32_t)(v * 4096.0); }

#define N 8
static uint32_t matrix_kernel(void) {
  /* Static, so the product reads its operands from memory. */
  static double a[N][N], b[N][N];
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) a[i][j] = rnd() - 0.5, b[i][j] = rnd() * 2.0;
  uint32_t h = 0;
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) {
      double s = 0;
      for (int k = 0; k < N; ++k) s += a[i][k] * b[k][j];
      h = fold(h, s);
    }
  return h;
}

struct body {
  double x, y, z, vx, vy, vz, m;
};

static uint32_t nbody_kernel(void) {
  static struct body b[5];
  for (int i = 0; i < 5; ++i) {
    b[i].x = rnd() * 10.0, b[i].y = rnd() * 10.0, b[i].z = rnd() * 10.0;
    b[i].vx = b[i].vy = b[i].vz = 0.0;
    b[i].m = 1.0 + rnd();
  }
  for (int step = 0; step < 20; ++step) {
    for (int i = 0; i < 5; ++i)
      for (int j = i + 1; j < 5; ++j) {
        double dx = b[i].x - b[j].x, dy = b[i].y - b[j].y, dz = b[i].z - b[j].z;
        /* The 0.01 term keeps d2 positive, so the square root and the division never see zero,
           even for two bodies at the same point. */
        double d2 = dx * dx + dy * dy + dz * dz + 0.01;
        /* With d = sqrt(d2), mag is 0.01 / d^3; times dx, dy or dz it gives a pull along the
           separation that falls off as 1/d^2. */
        double mag = 0.01 / (d2 * __builtin_sqrt(d2));
        /* Equal and opposite updates to the pair, each scaled by the other body's mass. */
        b[i].vx -= dx * b[j].m * mag, b[i].vy -= dy * b[j].m * mag, b[i].vz -= dz * b[j].m * mag;
        b[j].vx += dx * b[i].m * mag, b[j].vy += dy * b[i].m * mag, b[j].vz += dz * b[i].m * mag;
      }
    for (int i = 0; i < 5; ++i) b[i].x += 0.01 * b[i].vx, b[i].y += 0.01 * b[i].vy, b[i].z += 0.01 * b[i].vz;
  }
  uint32_t h = 0;
  for (int i = 0; i < 5; ++i) h = fold(fold(h, b[i].x), b[i].vy);
  return h;
}

static uint32_t mandel_kernel(void) {
  uint32_t h = 0;
  /* Shifts the grid's real range by up to 0.1 from round to round. */
  double ox = rnd() * 0.1 - 0.75;
  for (int py = 0; py < 8; ++py)
    for (int px = 0; px < 12; ++px) {
      /* A 12 by 8 grid: real parts from ox - 1.2 in steps of 0.2, imaginary parts from -1.0 to
         0.75 in steps of 0.25. */
      double cr = ox + px * 0.2 - 1.2, ci = py * 0.25 - 1.0, zr = 0, zi = 0;
      int n = 0;
      /* Stops after 40 iterations or once |z|^2 exceeds 4; the count n, 0..40, is what goes into
         the hash. */
      while (n < 40 && zr * zr + zi * zi <= 4.0) {
        double t = zr * zr - zi * zi + cr;
        zi = 2.0 * zr * zi + ci;
        zr = t;
        ++n;
      }
      h = h * 31 + (uint32_t)n;
    }
  return h;
}

static uint32_t series_kernel(void) {
  float x = (float)rnd();
  float s = 0.0f, term = 1.0f;
  for (int k = 1; k < 60; ++k) {
    /* After step k, term is x^k / k!, so s sums the series of e^x - 1. */
    term = term * x / (float)k;
    s += term;
    if (s > 100.0f) s = s * 0.5f;
  }
  float r = s;
  /* Twenty Newton steps r = (r + s/r) / 2 toward sqrt(s), started from s. */
  for (int k = 0; k < 20; ++k) r = 0.5f * (r + s / r);
  int32_t q = (int32_t)(r * 100000.0f);
  /* The shift binds tighter than the XOR, so only the scaled s moves up 12 bits before it is mixed
     with the scaled root. */
  return (uint32_t)q ^ (uint32_t)(int32_t)(s * 1000.0f) << 12;
}

/* Store-free: Horner evaluation of a polynomial and its derivative, Newton steps. */
static uint32_t poly_kernel(void) {
  double x = rnd() * 0.5 + 1.0;
  uint32_t h = 0;
  for (int it = 0; it < 12; ++it) {
    double p = 1.0, dp = 0.0;
    for (int k = 0; k < 7; ++k) {
      /* Horner's scheme run for the value and its derivative together: dp takes the old p, so
         after the loop dp is the derivative of p at x. */
      dp = dp * x + p;
      p = p * x - 0.375 * (double)(k + 1);
    }
    /* A Newton step; the 0.125 keeps the denominator away from zero where dp is near zero. */
    x = x - p / (dp + 0.125);
    /* Starts again from 0.5 when x leaves [-4, 4]. */
    if (x > 4.0 || x < -4.0) x = 0.5;
    h = fold(h, p);
  }
  return h;
}

int main(void) {
  uint32_t sums[5] = {0};
  for (int r = 0; r < ROUNDS; ++r) {
    /* Each checksum rotates left by one before the kernel result is XORed in, so the order of
       rounds matters as well as their values. */
    sums[0] = (sums[0] << 1 | sums[0] >> 31) ^ matrix_kernel();
    sums[1] = (sums[1] << 1 | sums[1] >> 31) ^ nbody_kernel();
    sums[2] = (sums[2] << 1 | sums[2] >> 31) ^ mandel_kernel();
    sums[3] = (sums[3] << 1 | sums[3] >> 31) ^ series_kernel();
    sums[4] = (sums[4] << 1 | sums[4] >> 31) ^ poly_kernel();
  }
  static const char *const names[5] = {"matrix", "nbody", "mandel", "series", "poly"};
  put_str("fpmix\n");
  for (int k = 0; k < 5; ++k) {
    put_str(names[k]);
    put_char(' ');
    put_hex(sums[k]);
    put_char('\n');
  }
  return 0;
}
