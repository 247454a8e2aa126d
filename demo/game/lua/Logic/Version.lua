-- The content version the scripts were built from; the update server carries a newer one.
return {number = 1, name = "首发版"}
