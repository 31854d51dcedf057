// Storing a result: the arithmetic of an expression is carried in extended
// precision (Ext) and the result rounded once, to the double it is stored in.
#ifndef TRENDLN_STORE_H_
#define TRENDLN_STORE_H_

#include "textio/failure.h"
#include "textio/guard.h"

namespace trendln {

using Ext = long double;

// to = value rounded to double. A failure of the expression (invalid, divide
// by 0, overflow, also the overflow of the store) is raised as the
// floating-point failure of the statement that computed the value.
inline void store(double& to, Ext value, textio::Where where = textio::Where::current()) {
  to = static_cast<double>(value);
  textio::fpcheck(where);
}

}  // namespace trendln

#endif  // TRENDLN_STORE_H_
