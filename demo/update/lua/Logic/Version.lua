-- The content version the scripts were built from; this one arrives through the update.
return {number = 2, name = "更新版"}
