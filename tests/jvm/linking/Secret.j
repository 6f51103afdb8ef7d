.class k/Secret
.super java/lang/Object
