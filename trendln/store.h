// Storing a result: the arithmetic of an expression is carried in extended
// precision (Ext) and the result rounded once, to the double it is stored in.
#ifndef TRENDLN_STORE_H_
#define TRENDLN_STORE_H_

#include "textio/guard.h"

namespace trendln {

using Ext = long double;
using textio::store;

}  // namespace trendln

#endif  // TRENDLN_STORE_H_
