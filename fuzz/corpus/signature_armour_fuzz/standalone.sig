-----Begin QexSig30 +BD8E97FA-----
bBxQIjsUCyCb19CqAAaOk-535Edq8d6A8PjfebGn8bx3QfXKlH+F1k++
-----End Sarvel Signature-----
