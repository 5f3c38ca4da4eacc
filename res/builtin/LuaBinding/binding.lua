-- The binding layer's own helpers, loaded before the game's scripts (require "binding").
local binding = {}

-- Iterates a System.Collections.Generic.Str2StrDic in key order.
function binding.pairs(dic)
  local snapshot = dic:GetEnumerator()
  local keys = {}
  for k in pairs(snapshot) do keys[#keys + 1] = k end
  table.sort(keys)
  local i = 0
  return function()
    i = i + 1
    local k = keys[i]
    if k ~= nil then return k, snapshot[k] end
  end
end

-- Whether a bound object still lives (a destroyed engine object raises "object destroyed" on use).
function binding.alive(obj, probe)
  return (pcall(function() return obj[probe] end))
end

return binding
