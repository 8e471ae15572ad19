// Elementary functions that give the same bits in every build of torvek.
//
// The C libraries' exp, log, sin, ... are accurate to about an ulp but not correctly rounded, and
// each library rounds its own way: glibc and the musl library of the WebAssembly page disagree in
// the last bit on a large share of arguments. Everything an analysis derives through them (elastic
// spectra, period grids, measures, filters, geometric means, plot coordinates) would then differ
// between the command line and the page. torvek therefore takes these functions from one library,
// musl, everywhere: the WebAssembly build calls its own C library, which is musl; the native
// Linux x86-64 build links musl's implementations from its static library under torvek's own names
// (cmake/TorvekPortableMath.cmake). Other targets (the Windows DLLs) use their C library's.
//
// The routine TORVEK does not use these: its arithmetic is fixed and needs none of them.
#pragma once

#include <complex>

namespace torvek::math {

// Whether these functions are musl's (true on Linux x86-64 and WebAssembly), so that native and
// page results agree bit for bit.
bool same_bits_as_page();

double exp(double x);
double log(double x);
double log10(double x);
double pow(double x, double y);
double sin(double x);
double cos(double x);
double tan(double x);
double acos(double x);
double atan(double x);
double hypot(double x, double y);

// Complex arithmetic beyond + - and *, which the C++ libraries otherwise hand to their runtimes
// (libgcc's and compiler-rt's complex division scale differently) or to the C library's csqrt and
// cabs: written once here on the functions above, so the filters and Fourier amplitudes are the
// same bits everywhere too.
std::complex<double> divide(std::complex<double> numerator, std::complex<double> denominator);
std::complex<double> sqrt(std::complex<double> z);  // the principal root (real part >= 0)
double abs(std::complex<double> z);                 // |z|, through hypot
std::complex<double> polar(double radius, double angle);

}  // namespace torvek::math
