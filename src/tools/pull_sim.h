#pragma once

namespace fp {}  // namespace fp
