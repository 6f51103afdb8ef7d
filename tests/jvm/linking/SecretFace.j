.interface abstract k/SecretFace
.super java/lang/Object
