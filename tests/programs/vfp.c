/* Floating point in single and double precision: arithmetic, square roots,
   a Newton iteration, a dot product and conversions, printed as scaled integers. */
#include "rt.h"

static double newton_sqrt(double x) {
  double g = x > 1 ? x / 2 : 1;
  /* A fixed 30 iterations with no convergence test, starting from x/2 when x is above 1 and from 1
     otherwise. */
  for (int i = 0; i < 30; ++i) g = 0.5 * (g + x / g);
  return g;
}

static void show(const char *label, double v) {
  put_str(label);
  put_char(' ');
  /* Scales to millionths and rounds half away from zero, so a * b = −3.375 prints −3375000. */
  put_dec((int)(v * 1000000.0 + (v < 0 ? -0.5 : 0.5)));
  put_char('\n');
}

int main(void) {
  put_str("vfp\n");
  /* volatile makes each use a load, so the arithmetic is done at run time rather than folded by
     the compiler. */
  volatile double a = 1.5, b = -2.25, c = 1e-3;
  volatile float fa = 3.75f, fb = 0.1f;
  show("add", a + b);
  show("mul", a * b);
  show("div", a / b);
  show("fma-free", a * b + c);
  show("sqrt2", __builtin_sqrt(2.0));
  show("newton2", newton_sqrt(2.0));
  check("sqrt agree", __builtin_fabs(__builtin_sqrt(2.0) - newton_sqrt(2.0)) < 1e-12);
  show("fsum", (double)(fa + fb));
  show("fdiv", (double)(fa / fb));
  show("fsqrt", (double)__builtin_sqrt((double)fa));
  float x[8], y[8];
  for (int i = 0; i < 8; ++i) x[i] = (float)i * 0.5f, y[i] = 1.0f / (float)(i + 1);
  float dot = 0;
  for (int i = 0; i < 8; ++i) dot += x[i] * y[i];
  show("dot", (double)dot);
  /* Conversion truncates toward zero, giving 1500 here and −2250 below. */
  put_line("to int", (int)(a * 1000.0));
  put_line("to int neg", (int)(b * 1000.0));
  /* 4.5 converts to unsigned 4. */
  put_line("to unsigned", (int)(unsigned)(a * 3.0));
  check("compare", a > b && !(a < b) && b < 0);
  put_line("failures", failures);
  return failures;
}
